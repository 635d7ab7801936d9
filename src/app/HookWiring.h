#pragma once

// Points the hooks that the folders below app/ leave for what stands above them at the objects
// of the run: the desktop panel's window, the tile editor, the list style and the page
// commands. Start-up runs it first; tests whose path crosses those folders run it as well.
// Running it again changes nothing.
namespace HookWiring {

void install();

}  // namespace HookWiring

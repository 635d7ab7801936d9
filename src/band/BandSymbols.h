#pragma once

// The band's own symbol names that the kit's table lacks, added to it once.
namespace BandSymbols {
void ensure();
}

#pragma once

class QNetworkReply;

namespace platform {

// Keeps a web answer within `maxBytes` of body and `maxMs` in all: past either it is aborted
// (and ends with an error). A transfer timeout alone never ends an answer that keeps coming.
void boundAnswer(QNetworkReply* reply, long long maxBytes, int maxMs);

}  // namespace platform

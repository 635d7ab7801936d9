#include "platform/AnswerBounds.h"

#include <QNetworkReply>
#include <QTimer>

namespace platform {

void boundAnswer(QNetworkReply* reply, long long maxBytes, int maxMs)
{
    if (!reply)
        return;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    // With the answer as its context, the timer goes when the answer does.
    QTimer::singleShot(maxMs, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
}

}  // namespace platform

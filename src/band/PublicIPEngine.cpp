#include "band/PublicIPEngine.h"

#include "platform/AnswerBounds.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#ifndef PALLAVORO_PUBLIC_IP_URL
#define PALLAVORO_PUBLIC_IP_URL ""
#endif

PublicIPEngine& PublicIPEngine::shared()
{
    // Kept past the end of main(), with its network access, like every band engine.
    static auto* instance = new PublicIPEngine;
    return *instance;
}

PublicIPEngine::PublicIPEngine(QObject* parent)
    : QObject(parent), endpoint_(QUrl(QStringLiteral(PALLAVORO_PUBLIC_IP_URL))), network_(new QNetworkAccessManager(this))
{
}

PublicIPEngine::~PublicIPEngine() = default;

void PublicIPEngine::start()
{
    if (timer_)
        return;
    fetch();
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(intervalMs);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_.get(), &QTimer::timeout, this, &PublicIPEngine::fetch);
    timer_->start();
}

void PublicIPEngine::stop()
{
    timer_.reset();
}

void PublicIPEngine::fetch()
{
    if (!endpoint_.isValid() || endpoint_.isEmpty()) {
        // The failure path, published a turn later as a real answer would be.
        QMetaObject::invokeMethod(this, [this] { publish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(endpoint_);
    request.setTransferTimeout(timeout_);
    QNetworkReply* reply = network_->get(request);
    platform::boundAnswer(reply, maxBodyBytes, timeout_);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void PublicIPEngine::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<QString> address;
    // An error page or a refusal may carry text of any shape: only a plain success is read.
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        address = addressIn(reply->read(maxBodyBytes + 1));
    publish(address);
}

void PublicIPEngine::publish(const std::optional<QString>& address)
{
    if (address) {
        ip_ = address;
        failed_ = false;
    } else {
        failed_ = !ip_.has_value();
    }
    emit valuesChanged();
    emit answered();
}

std::optional<QString> PublicIPEngine::addressIn(const QByteArray& body)
{
    if (body.size() > maxBodyBytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(body).trimmed();
    // The whole answer is one address or none: the parser reads only up to a NUL, so "::1",
    // a NUL and any text would pass as "::1" and be published whole. No zone ("%eth0") either.
    static const QRegularExpression addressCharacters(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    QHostAddress parsed;
    if (!addressCharacters.match(text).hasMatch() || !parsed.setAddress(text))
        return std::nullopt;
    if (parsed.protocol() == QAbstractSocket::IPv6Protocol)
        return text;
    if (parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    // The address parser also takes the short and hexadecimal forms ("1.2.3" or "0x7f.1"); a
    // service's answer is the dotted quad.
    static const QRegularExpression dottedQuad(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    return dottedQuad.match(text).hasMatch() ? std::optional(text) : std::nullopt;
}

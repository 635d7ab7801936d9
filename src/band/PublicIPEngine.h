#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The machine's public address, asked of a web service at start and then every 300 s while the
// module is shown. The service's address is a build setting; without one every ask fails.
class PublicIPEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ip READ ipText NOTIFY valuesChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY valuesChanged)

public:
    static constexpr int intervalMs = 300 * 1000;
    static constexpr int timeoutMs = 8000;
    // Longer answers are no address.
    static constexpr int maxBodyBytes = 1024;

    static PublicIPEngine& shared();
    explicit PublicIPEngine(QObject* parent = nullptr);
    ~PublicIPEngine() override;

    // The last accepted address, as the service wrote it (trimmed).
    std::optional<QString> ip() const { return ip_; }
    // The last ask gave no address and none is known yet.
    bool failed() const { return failed_; }
    bool isRunning() const { return timer_ != nullptr; }

    // The service asked (the build setting by default; empty: none); tests point it elsewhere.
    void setEndpoint(const QUrl& endpoint) { endpoint_ = endpoint; }
    QUrl endpoint() const { return endpoint_; }
    void setTimeout(int ms) { timeout_ = ms; }

    // Asks at once, then every 300 s; nothing while running.
    void start();
    // Stops asking; the values stay. An ask on its way still publishes.
    void stop();

    // The address in an answer: an IPv4 or IPv6 address and nothing else, after trimming.
    static std::optional<QString> addressIn(const QByteArray& body);

signals:
    void valuesChanged();
    // After each answer (or failure) has been published.
    void answered();

private:
    void fetch();
    void finished(QNetworkReply* reply);
    void publish(const std::optional<QString>& address);
    QString ipText() const { return ip_.value_or(QString()); }

    std::optional<QString> ip_;
    bool failed_ = false;
    QUrl endpoint_;
    int timeout_ = timeoutMs;
    std::unique_ptr<QTimer> timer_;
    QNetworkAccessManager* network_ = nullptr;
};

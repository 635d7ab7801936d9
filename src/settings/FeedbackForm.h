#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
#include <QNetworkReply>
class QPlainTextEdit;
class QPushButton;
namespace SettingsForm {
class Section;
}

enum class FeedbackCategory { feedback, bug, feature, request };

namespace Feedback {

const QList<FeedbackCategory>& allCategories();
QString rawValue(FeedbackCategory category);
std::optional<FeedbackCategory> categoryFrom(const QString& raw);

// Whether the optional reply address may be sent: blank is fine; else one "@" with a
// non-empty local part, a domain of at least two non-empty dot-separated labels without "_",
// and no blank, control character or any of , ; < > ( ) [ ] " \ anywhere.
bool isUsableReplyEmail(const QString& text);
// The flat object a post carries; "email" only when the trimmed address is not blank.
QJsonObject requestBody(FeedbackCategory category, const QString& message, const QString& email);

// Where posts go and how long one may take. The endpoint comes from the build
// (https://<host>/f/<form>); empty when the build has none. Tests put their own in.
struct Config {
    QUrl endpoint;
    int timeoutMs = 60'000;
};
Config& config();
QUrl builtInEndpoint();

}  // namespace Feedback

// The "Feedback" tab: a category, a message and an optional reply address, posted as JSON.
class FeedbackForm : public QWidget {
    Q_OBJECT
public:
    enum class Outcome { none, sent, failed };

    explicit FeedbackForm(QWidget* parent = nullptr);
    ~FeedbackForm() override;

    void submit();
    bool isSending() const { return reply_ != nullptr; }
    Outcome outcome() const { return outcome_; }

signals:
    // A post ended (tests wait for it).
    void finished();

private:
    void showState();
    void done(int status);

    QComboBox* category_;
    QPlainTextEdit* message_;
    QLabel* placeholder_;
    QLineEdit* email_;
    SettingsForm::Section* emailSection_;
    QLabel* statusIcon_;
    QLabel* status_;
    QPushButton* submit_;
    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    QString sentText_;
    Outcome outcome_ = Outcome::none;
};

/*
 * Checks a feedback message and an optional reply address, posts them as JSON and shows how it
 * went. An edit runs showState, which decides whether Submit is enabled; submit then starts the
 * post, and its end goes through done, which sets the outcome and calls showState again. A
 * non-null reply_ means that a post is under way, so it both blocks a second one and drives the
 * button's text. The helpers in the namespace hold the rules for text and addresses, apart from
 * the widgets.
 */
#include "settings/FeedbackForm.h"

#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "platform/AnswerBounds.h"
#include "platform/Log.h"
#include "settings/SettingsForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef PALLAVORO_FEEDBACK_HOST
#define PALLAVORO_FEEDBACK_HOST ""
#endif
#ifndef PALLAVORO_FEEDBACK_FORM
#define PALLAVORO_FEEDBACK_FORM ""
#endif

using namespace SettingsForm;

namespace Feedback {

// The order here is the order of the entries in the form's category box. A category left out could
// be neither picked there nor found by categoryFrom.
const QList<FeedbackCategory>& allCategories()
{
    static const QList<FeedbackCategory> all = {FeedbackCategory::feedback, FeedbackCategory::bug,
                                                FeedbackCategory::feature, FeedbackCategory::request};
    return all;
}

// The text serves as the label in the category box, as the posted category and as the end of the
// subject, so rewording it changes what the receiver gets. The empty result is reached only by a
// number cast to the enum that matches none of its values.
QString rawValue(FeedbackCategory category)
{
    switch (category) {
    case FeedbackCategory::feedback: return QStringLiteral("Feedback");
    case FeedbackCategory::bug: return QStringLiteral("Bug Report");
    case FeedbackCategory::feature: return QStringLiteral("Feature Request");
    case FeedbackCategory::request: return QStringLiteral("Request");
    }
    return QString();
}

// The inverse of rawValue, by exact comparison: "Bug Report" gives bug, while "bug report" gives
// nothing.
std::optional<FeedbackCategory> categoryFrom(const QString& raw)
{
    for (FeedbackCategory c : allCategories()) {
        if (rawValue(c) == raw)
            return c;
    }
    return std::nullopt;
}

namespace {

// Foundation's white space and newlines: Unicode White_Space (Zs plus the line and paragraph
// breaks and the ASCII controls it names).
bool isWhitespaceOrNewline(char32_t c)
{
    // These need listing because their Unicode category is not Separator_Space: the ASCII ones and
    // 0x85 count as controls, 0x2028 and 0x2029 as line and paragraph separators.
    if (c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029)
        return true;
    return QChar::category(c) == QChar::Separator_Space;
}

// Format characters count too, so an invisible one pasted along with an address, such as a
// zero-width joiner, makes the address unusable.
bool isControl(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Format;
}

// Works on whole code points, so a character made of two UTF-16 units is tested as one. For " hi"
// followed by a space and a newline there are 5 code points; begin stops at 1 and end at 3, which
// leaves "hi". In text of white space alone begin reaches end, and the result is empty.
QString trimmed(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    qsizetype begin = 0, end = scalars.size();
    while (begin < end && isWhitespaceOrNewline(scalars.at(begin)))
        ++begin;
    while (end > begin && isWhitespaceOrNewline(scalars.at(end - 1)))
        --end;
    const QList<uint> kept = scalars.mid(begin, end - begin);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

bool notInAnAddress(char32_t c)
{
    static const QString listed = QStringLiteral(",;<>()[]\"\\");
    // The ASCII test must come before the cast, which keeps only 16 bits: U+1002C would turn into
    // 0x2C, a comma, and be refused by mistake.
    return isWhitespaceOrNewline(c) || isControl(c) || (c < 0x80 && listed.contains(QChar(char16_t(c))));
}

}  // namespace

bool isUsableReplyEmail(const QString& text)
{
    const QString address = trimmed(text);
    if (address.isEmpty())
        return true;
    for (uint c : address.toUcs4()) {
        if (notInAnAddress(c))
            return false;
    }
    // Empty parts are kept so that they can be refused: "@b.c" gives an empty first part, and
    // "a@b..c" an empty label in the loop below.
    const QStringList parts = address.split(u'@', Qt::KeepEmptyParts);
    if (parts.size() != 2 || parts.at(0).isEmpty())
        return false;
    const QString& domain = parts.at(1);
    // An underscore is refused in the domain only; before the @ it is allowed.
    if (domain.contains(u'_'))
        return false;
    const QStringList labels = domain.split(u'.', Qt::KeepEmptyParts);
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty())
            return false;
    }
    return true;
}

// Builds the posted fields with the message and the address trimmed. It does not check the
// address; showState does that before it enables Submit. showState also calls this to learn
// whether a message is blank, so both go by the same trimming.
QJsonObject requestBody(FeedbackCategory category, const QString& message, const QString& email)
{
    const QString raw = rawValue(category);
    QJsonObject body{
        {QStringLiteral("category"), raw},
        {QStringLiteral("message"), trimmed(message)},
        {QStringLiteral("app"), QStringLiteral("Pallavoro")},
        {QStringLiteral("_subject"), QStringLiteral("Pallavoro \u2014 ") + raw},
    };
    const QString address = trimmed(email);
    // A blank address leaves the field out altogether instead of sending it empty.
    if (!address.isEmpty())
        body.insert(QStringLiteral("email"), address);
    return body;
}

// Gives an empty URL when either part is missing, which submit tests for before it posts.
QUrl builtInEndpoint()
{
    const QString host = QStringLiteral(PALLAVORO_FEEDBACK_HOST);
    const QString form = QStringLiteral(PALLAVORO_FEEDBACK_FORM);
    if (host.isEmpty() || form.isEmpty())
        return QUrl();
    return QUrl(QStringLiteral("https://") + host + QStringLiteral("/f/") + form);
}

// Returns a reference to the one shared configuration, so a change made through it applies to the
// next submit in any form. The initial timeout of 60'000 ms is one minute.
Config& config()
{
    static Config current{builtInEndpoint(), 60'000};
    return current;
}

}  // namespace Feedback

FeedbackForm::FeedbackForm(QWidget* parent) : QWidget(parent), network_(new QNetworkAccessManager(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new Form(this);
    outer->addWidget(form);

    Section* first = form->addSection();
    category_ = new QComboBox;
    category_->setObjectName(QStringLiteral("category"));
    // The enum value travels as item data, and submit reads it back from there, not from the label
    // or the position.
    for (FeedbackCategory c : Feedback::allCategories())
        category_->addItem(Feedback::rawValue(c), int(c));
    first->addRow(QStringLiteral("Category"), category_);

    Section* messageSection = form->addSection(QStringLiteral("Message"));
    message_ = new QPlainTextEdit;
    message_->setObjectName(QStringLiteral("message"));
    message_->setAccessibleName(QStringLiteral("Message"));
    message_->setFixedHeight(120);
    message_->setFrameShape(QFrame::NoFrame);
    message_->viewport()->setAutoFillBackground(false);
    messageSection->addWidget(message_);
    placeholder_ = new QLabel(QStringLiteral("Tell us what's on your mind…"), message_);
    placeholder_->setObjectName(QStringLiteral("messagePlaceholder"));
    placeholder_->setForegroundRole(QPalette::PlaceholderText);
    // The label lies on top of the editor, so it must let mouse events through or a click on the
    // hint would not reach the editor.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->move(5 + int(message_->document()->documentMargin()) - 4, 4);

    emailSection_ = form->addSection();
    email_ = new QLineEdit;
    email_->setObjectName(QStringLiteral("email"));
    email_->setPlaceholderText(QStringLiteral("name@example.com"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    email_->setMinimumWidth(240);
    emailSection_->addRow(QStringLiteral("Email (Optional)"), email_);

    Section* last = form->addSection();
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    statusIcon_ = new QLabel(row);
    PhosphorFont::ensureLoaded();
    QFont glyphs(PhosphorFont::family);
    glyphs.setPixelSize(14);
    statusIcon_->setFont(glyphs);
    statusIcon_->setText(SystemSymbols::glyph(QStringLiteral("checkmark.circle.fill")));
    status_ = new QLabel(row);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    line->addWidget(statusIcon_);
    submit_ = new QPushButton(QStringLiteral("Submit"), row);
    submit_->setObjectName(QStringLiteral("submit"));
    line->addWidget(status_);
    line->addStretch(1);
    line->addWidget(submit_);
    last->addWidget(row);

    // Typing clears the last outcome, but emptying the field does not, so a result stays on view
    // beside an empty message.
    connect(message_, &QPlainTextEdit::textChanged, this, [this] {
        if (!message_->toPlainText().isEmpty())
            outcome_ = Outcome::none;
        showState();
    });
    connect(email_, &QLineEdit::textChanged, this, &FeedbackForm::showState);
    connect(submit_, &QPushButton::clicked, this, &FeedbackForm::submit);
    showState();
}

FeedbackForm::~FeedbackForm()
{
    // A post under way ends without reporting to a form that is going away.
    if (reply_) {
        // abort emits finished at once, so the disconnect has to come first; otherwise the handler
        // would run done on a form being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

void FeedbackForm::submit()
{
    if (reply_)
        return;
    outcome_ = Outcome::none;
    // Kept untrimmed, exactly as typed, so that done can tell whether the user has edited the
    // message since.
    sentText_ = message_->toPlainText();
    const auto category = FeedbackCategory(category_->currentData().toInt());
    const QUrl endpoint = Feedback::config().endpoint;
    if (!endpoint.isValid() || endpoint.isEmpty()) {
        // Static, so the line is logged once per process and not once per form or attempt.
        static bool told = false;
        if (!told) {
            told = true;
            logLine(QStringLiteral("this build has no feedback address; nothing was sent"));
        }
        // Status 0 stands for no HTTP answer, and done treats it as a failure.
        done(0);
        return;
    }
    const QByteArray body =
        QJsonDocument(Feedback::requestBody(category, sentText_, email_->text())).toJson(QJsonDocument::Compact);
    // A post without its body would be reported as sent while nothing arrived.
    if (body.isEmpty()) {
        done(0);
        return;
    }
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(Feedback::config().timeoutMs);
    reply_ = network_->post(request, body);
    // Only the answer's status is read; its body is not let grow without end.
    platform::boundAnswer(reply_, 64 * 1024, Feedback::config().timeoutMs);
    connect(reply_, &QNetworkReply::finished, this, [this, reply = reply_.data()] {
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status that did arrive wins over the reply's error: a 404 sets both and is passed on
        // as 404. Without a status, as when the host cannot be reached, done gets 0.
        const bool transport = reply->error() != QNetworkReply::NoError && !code.isValid();
        reply->deleteLater();
        // Cleared before done, because showState would otherwise still show the post as under way.
        // The reply itself is deleted later, since this code runs inside its own signal.
        reply_ = nullptr;
        done(transport || !code.isValid() ? 0 : code.toInt());
    });
    showState();
}

// Any status from 200 to 299 counts as sent; the rest, 0 included, as failed. The signal comes
// last, so its receivers find the form already updated, and it may come from within submit when
// nothing could be posted.
void FeedbackForm::done(int status)
{
    if (status >= 200 && status <= 299) {
        // The editor stays usable during a post, so text changed in the meantime is kept and only
        // the message that was sent is cleared. The blocker avoids a showState before the outcome
        // is set.
        if (message_->toPlainText() == sentText_) {
            const QSignalBlocker quiet(message_);
            message_->clear();
        }
        outcome_ = Outcome::sent;
    } else {
        outcome_ = Outcome::failed;
    }
    showState();
    emit finished();
}

// Derives the whole look from reply_, the two texts and outcome_, so it can be called at any time
// and in any order after a change to them. A message of spaces alone trims to nothing and leaves
// Submit disabled.
void FeedbackForm::showState()
{
    const bool sending = reply_ != nullptr;
    const QString text = message_->toPlainText();
    const bool hasMessage = !Feedback::requestBody(FeedbackCategory::feedback, text, QString())
                                 .value(QStringLiteral("message"))
                                 .toString()
                                 .isEmpty();
    const bool usable = Feedback::isUsableReplyEmail(email_->text());
    placeholder_->setVisible(text.isEmpty());
    emailSection_->setFooter(usable ? QStringLiteral("Add it if you'd like a reply. It's used for nothing else.")
                                    : QStringLiteral("Check the email address."));
    submit_->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Submit"));
    submit_->setEnabled(hasMessage && usable && !sending);
    QPalette palette = status_->palette();
    switch (outcome_) {
    case Outcome::none:
        status_->clear();
        break;
    case Outcome::sent:
        status_->setText(QStringLiteral("Sent. Thank you!"));
        palette.setColor(QPalette::WindowText, QColor(0x28, 0xA7, 0x45));
        break;
    case Outcome::failed:
        status_->setText(QStringLiteral("Couldn't send. Check your connection and retry."));
        palette.setColor(QPalette::WindowText, QColor(0xE0, 0x3A, 0x3A));
        break;
    }
    // The icon shares the status text's palette, so the check mark takes the same green; it is
    // hidden for a failure.
    status_->setPalette(palette);
    statusIcon_->setPalette(palette);
    statusIcon_->setVisible(outcome_ == Outcome::sent);
}

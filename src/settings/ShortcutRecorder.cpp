/*
 * Records one global shortcut by taking over the application's key presses. start() turns the
 * deck's hot keys off, filters the events of the whole application and grabs the keyboard; a press
 * then goes through handle() to decide(), whose verdict is carried out. stop() undoes all of this,
 * and each way out of a recording has to pass through it, or the hot keys stay off. The setting
 * itself lives behind the binding, and refresh() reads it afresh for the button.
 */
#include "settings/ShortcutRecorder.h"

#include "actions/DeckHotKeys.h"
#include "deck/PhosphorFont.h"
#include "deck/SystemSymbols.h"
#include "platform/KeyboardCodes.h"
#include "settings/SettingsForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// These are codes as platform::portableKeyCode() returns them, not Qt key values.
constexpr quint32 deleteKey = 51;
constexpr quint32 forwardDeleteKey = 117;
constexpr quint32 escapeKey = 53;

// A modifier pressed alone is not a shortcut yet; the recorder waits for the key that follows it.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

RecorderHub& RecorderHub::shared()
{
    static RecorderHub hub;
    return hub;
}

ShortcutRecorder::Decision ShortcutRecorder::decide(quint32 keyCode, Qt::KeyboardModifiers modifiers,
                                                    const std::optional<KeyCombo>& other, const QString& otherName)
{
    // Other flags, such as the keypad's, are dropped, so that they neither count as a held
    // modifier nor end up in the combination.
    const Qt::KeyboardModifiers four =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Delete and Escape act as commands only without modifiers; Ctrl+Escape goes on and is judged
    // as a shortcut like any other key.
    if (!four) {
        if (keyCode == deleteKey || keyCode == forwardDeleteKey)
            return {Verdict::clear, {}, {}};
        if (keyCode == escapeKey)
            return {Verdict::cancel, {}, {}};
    }
    const std::optional<KeyCombo> candidate = KeyCombo::fromKeyPress(quint16(keyCode), four);
    if (!candidate)
        return {Verdict::refuse, QStringLiteral("Add Super, Ctrl or Alt to the key."), {}};
    if (candidate->isReserved())
        return {Verdict::refuse, QStringLiteral("Ctrl+Alt+Space and Ctrl+Alt+1 to 9 already run the deck."), {}};
    if (other && *other == *candidate)
        return {Verdict::refuse, otherName + QStringLiteral(" already uses ") + candidate->display() + u'.', {}};
    return {Verdict::store, {}, candidate};
}

ShortcutRecorder::ShortcutRecorder(Binding binding, QString otherName, quint32 hotKeyID, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)), otherName_(std::move(otherName)), hotKeyID_(hotKeyID)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("recordButton"));
    button_->setMinimumWidth(116);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("clearShortcut"));
    clear_->setAutoRaise(true);
    clear_->setAccessibleName(QStringLiteral("Clear shortcut"));
    clear_->setToolTip(QStringLiteral("Clear shortcut"));
    PhosphorFont::ensureLoaded();
    QFont glyphs(PhosphorFont::family);
    glyphs.setPixelSize(14);
    clear_->setFont(glyphs);
    clear_->setText(SystemSymbols::glyph(QStringLiteral("xmark.circle.fill")));
    clear_->setForegroundRole(QPalette::PlaceholderText);
    line->addStretch(1);
    line->addWidget(button_);
    line->addWidget(clear_);
    column->addLayout(line);
    message_ = SettingsForm::captionLabel(QString(), this);
    message_->setObjectName(QStringLiteral("recorderMessage"));
    message_->setAlignment(Qt::AlignRight);
    message_->setWordWrap(true);
    message_->setMinimumWidth(240);
    message_->hide();
    column->addWidget(message_, 0, Qt::AlignRight);

    connect(button_, &QPushButton::clicked, this, [this] {
        if (recording_)
            stop();
        else
            start();
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        binding_.write(std::nullopt);
        stop();
    });
    refresh();
}

// A recorder deleted while recording would otherwise leave the hot keys off and the keyboard
// grabbed.
ShortcutRecorder::~ShortcutRecorder()
{
    if (recording_)
        stop();
}

// isHidden() reports the label's own state, so a message counts even while the window is not on
// screen.
QString ShortcutRecorder::message() const
{
    return message_->isHidden() ? QString() : message_->text();
}

QString ShortcutRecorder::label() const
{
    if (recording_)
        return QStringLiteral("Type a shortcut");
    const std::optional<KeyCombo> combo = binding_.read();
    return combo ? combo->display() : QStringLiteral("Record Shortcut");
}

void ShortcutRecorder::refresh()
{
    button_->setText(label());
    clear_->setVisible(binding_.read().has_value() && !recording_);
}

void ShortcutRecorder::setMessage(const std::optional<QString>& text)
{
    message_->setText(text.value_or(QString()));
    message_->setVisible(text.has_value());
}

void ShortcutRecorder::start()
{
    // Every other recorder stops inside this call; this one listens only afterwards.
    emit RecorderHub::shared().recordingStarts();
    setMessage(std::nullopt);
    recording_ = true;
    DeckHotKeys::suspendForRecording();
    qApp->installEventFilter(this);
    // The connections are kept so that stop() can cut them; otherwise the next start() would add a
    // second set.
    watches_.append(connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { stop(); }));
    watches_.append(connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            stop();
    }));
    // Direct, so this recorder has let go of the filter and the grab before the one that is
    // starting takes them.
    watches_.append(connect(&RecorderHub::shared(), &RecorderHub::recordingStarts, this, [this] { stop(); },
                            Qt::DirectConnection));
    // Keys the desktop would take for itself reach the recorder while its window holds the
    // keyboard.
    if (QWindow* handle = window()->windowHandle())
        handle->setKeyboardGrabEnabled(true);
    refresh();
}

void ShortcutRecorder::stop()
{
    if (recording_) {
        qApp->removeEventFilter(this);
        for (const QMetaObject::Connection& watch : std::as_const(watches_))
            disconnect(watch);
        watches_.clear();
        if (QWindow* handle = window()->windowHandle())
            handle->setKeyboardGrabEnabled(false);
        recording_ = false;
    }
    // Outside the condition, because the clear button also comes here without a recording, and the
    // hot keys must be registered anew after its write.
    DeckHotKeys::registerAll();
    DeckHotKeys::applyPopOutShortcuts();
    refresh();
}

// Installed on the application, so it sees the events of all its objects. Key presses are
// swallowed while recording, including lone modifiers and keys without a portable code, which
// leave the recording running.
bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so no shortcut of the application (Ctrl+W, Ctrl+Q) fires.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isModifierKey(key->key())) {
            if (const std::optional<quint32> code = platform::portableKeyCode(key->nativeScanCode()))
                handle(*code, key->modifiers());
        }
        return true;
    }
    case QEvent::Close:
        // Any top-level window that closes ends the recording; the event passes on, so the window
        // still closes.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            stop();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// A tab switch can take the recorder off the screen without moving the window focus, so the focus
// watch alone would miss it.
void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (recording_)
        stop();
}

void ShortcutRecorder::handle(quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    // A binding may leave `other` empty; then no sibling is compared.
    const Decision decision = decide(keyCode, modifiers, binding_.other ? binding_.other() : std::nullopt, otherName_);
    switch (decision.verdict) {
    case Verdict::clear:
        binding_.write(std::nullopt);
        stop();
        break;
    case Verdict::cancel:
        stop();
        break;
    case Verdict::refuse:
        // A refusal keeps the recording going, so another key can be tried at once.
        setMessage(decision.message);
        break;
    case Verdict::store:
        set(decision.combo);
        break;
    }
}

// The order is write, stop, ask: stop() registers the hot keys, and only then can unavailable()
// tell about the new combination. A taken combination stays stored; the message just reports it.
void ShortcutRecorder::set(const std::optional<KeyCombo>& combo)
{
    binding_.write(combo);
    stop();
    if (!combo)
        return;
    if (DeckHotKeys::unavailable().contains(hotKeyID_))
        setMessage(QStringLiteral("Another app already uses ") + combo->display() + u'.');
}

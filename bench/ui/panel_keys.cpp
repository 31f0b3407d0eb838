// Key commands of a panel's buttons and switches (see panel_keys.h).
#include "panel_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QVariant>
#include <map>
#include <vector>

namespace {

// Space on a focused button, switch or selector is that control's own key (press, flip, open the list),
// as Qt gives it, whatever command of the window uses Space.
class FocusedControlKeepsSpace : public QObject {
public:
    // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut.
    // Accepting it makes Qt deliver the key as an ordinary press instead. Only plain Space is
    // claimed; Ctrl+Space, for example, still reaches the window's commands.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier)
            return false;
        event->accept();
        return true;
    }
};

QString captionOf(const QWidget *control)
{
    const QString name = control->accessibleName();
    return name.isEmpty() ? control->objectName() : name;
}

// Presses each enabled button once; switches all come to the opposite of the first one's state.
void press(const std::vector<QPointer<QAbstractButton>> &buttons)
{
    // The list must not be empty; addControlKeys makes an entry only together with its first
    // button.
    const QAbstractButton *first = buttons.front();
    // Decided before any click, because the first click changes the state it is read from. With
    // the first switch off and the second on, the target is on: the first is clicked, the second
    // left alone.
    const bool wanted = first && first->isCheckable() && !first->isChecked();
    for (QAbstractButton *button : buttons) {
        // A pointer reads as null once its button has been deleted, and a click earlier in this
        // loop may run program code.
        if (!button || !button->isEnabled())
            continue;
        if (button->isCheckable() && button->isChecked() == wanted)
            continue;
        // A click, unlike setChecked, emits the clicked signal that the control's callback is
        // connected to.
        button->click();
    }
}

}  // namespace

// Works in two stages: all keys are read and checked first, and only then are filters and actions
// installed, so a false return leaves the window unchanged. Actions already on the window count as
// taken, so its earlier commands must be added before this call.
bool addControlKeys(QWidget *window, std::string &problem)
{
    std::map<QString, std::vector<QPointer<QAbstractButton>>> byKey;  // portable key text -> its controls
    std::vector<QString> keyOrder;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const QVariant wanted = widget->property("key");
        if (!wanted.isValid())
            continue;
        const QKeySequence key(wanted.toString(), QKeySequence::PortableText);
        const std::string control = widget->objectName().toStdString();
        if (key.isEmpty() || key[0] == Qt::Key_unknown) {
            problem = "control " + control + ": key \"" + wanted.toString().toStdString() + "\" is not a key";
            return false;
        }
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (!button) {
            problem = "control " + control + " has a key but is neither a button nor a switch";
            return false;
        }
        // Writing the parsed key back gives one spelling, so "ctrl+w" and "Ctrl+W" fall under the
        // same entry.
        const QString text = key.toString(QKeySequence::PortableText);
        // The map sorts by text, so the order in which keys first appear is kept separately for
        // making the actions.
        if (byKey[text].empty())
            keyOrder.push_back(text);
        byKey[text].push_back(button);
    }
    for (const QString &text : keyOrder) {
        const QKeySequence key(text, QKeySequence::PortableText);
        for (const QAction *taken : window->actions()) {
            if (taken->shortcuts().contains(key)) {
                problem = "key " + text.toStdString() + " is already the window's command \"" +
                          taken->text().toStdString() + "\"";
                return false;
            }
        }
    }
    static FocusedControlKeepsSpace *const keepsSpace = new FocusedControlKeepsSpace;  // lives as long as the panels
    // Buttons and selectors without a key of their own need the filter too, since any of them may
    // have the focus when Space is pressed. The filter holds no state, so one object serves all.
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget))
            widget->installEventFilter(keepsSpace);
    }
    for (const QString &text : keyOrder) {
        // The lambda below keeps its own copy of this list, because byKey ends with this function.
        const std::vector<QPointer<QAbstractButton>> buttons = byKey[text];
        QStringList captions;
        for (const QAbstractButton *button : buttons)
            captions << captionOf(button);
        auto *action = new QAction(captions.join(", "), window);
        action->setObjectName("key " + text);
        action->setShortcut(QKeySequence(text, QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, window, [buttons] { press(buttons); });
        window->addAction(action);
    }
    return true;
}

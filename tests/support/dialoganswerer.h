// Answers the dialogs of one class that the code under test shows modally: each one, once
// its own loop runs, is handed to the test's answer, which fills it in and closes it.
// Qt's QObject is written ::QObject, since tests that see hall::QObject include this too.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace hall::test {

template <typename Dialog> class DialogAnswerer final : public ::QObject
{
public:
    explicit DialogAnswerer(std::function<void(Dialog &)> answer) : m_answer(std::move(answer))
    {
        qApp->installEventFilter(this);
    }
    ~DialogAnswerer() override { qApp->removeEventFilter(this); }
    DialogAnswerer(const DialogAnswerer &) = delete;
    DialogAnswerer &operator=(const DialogAnswerer &) = delete;

    // How many dialogs of the class were shown while it lived.
    int Shown() const { return m_shown; }

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<Dialog *>(watched);
        if (dialog == nullptr || event->type() != QEvent::Show)
            return false;
        ++m_shown;
        QPointer<Dialog> target(dialog);
        QMetaObject::invokeMethod(
            dialog,
            [this, target] {
                if (target)
                    m_answer(*target);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void(Dialog &)> m_answer;
    int m_shown = 0;
};

} // namespace hall::test

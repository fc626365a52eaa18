// Message boxes answered from their own event loop.
#include "tests/support/boxanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace hall::test {

BoxAnswerer::BoxAnswerer(std::initializer_list<QMessageBox::StandardButton> answers)
    : m_answers(answers)
{
    // Filtering on the application object lets this filter see every object's events, so each box
    // shown while the answerer lives passes through eventFilter; the destructor removes the filter
    // again.
    qApp->installEventFilter(this);
}

BoxAnswerer::~BoxAnswerer()
{
    qApp->removeEventFilter(this);
}

QStringList BoxAnswerer::Texts() const
{
    QStringList texts;
    for (const Box &box : m_boxes)
        texts << box.text;
    return texts;
}

bool BoxAnswerer::eventFilter(::QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QMessageBox *>(watched);
    // Only the Show event of a QMessageBox is acted on; every other event passes on untouched.
    if (box == nullptr || event->type() != QEvent::Show)
        return false;
    const Box seen{box->icon(), box->windowTitle(), box->text()};
    m_boxes << seen;
    if (onShown)
        onShown(seen);
    // A box with no button for the scripted answer still gets an answer: OK first, then its first
    // button; value(0) gives null when it has none.
    const QMessageBox::StandardButton answer =
        m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
    QAbstractButton *button = box->button(answer);
    if (button == nullptr)
        button = box->button(QMessageBox::Ok);
    if (button == nullptr)
        button = box->buttons().value(0);
    // Clicked from the box's own loop, once exec() runs it.
    QPointer<QAbstractButton> target(button);
    // The QPointer drops the click if the button is destroyed before the queued call runs.
    QMetaObject::invokeMethod(
        box,
        [target] {
            if (target)
                target->click();
        },
        Qt::QueuedConnection);
    // Returning false lets the box go on to show.
    return false;
}

} // namespace hall::test

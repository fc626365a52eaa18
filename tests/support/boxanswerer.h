// Answers the message boxes that the code under test shows, and keeps what each one said.
// Event-driven: each box is answered from its own event loop as soon as it is shown.
// Qt's QObject is written ::QObject, since tests that see hall::QObject include this too.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace hall::test {

class BoxAnswerer final : public ::QObject
{
public:
    struct Box
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
    };

    // While it lives, every message box is recorded and answered with the next of
    // `answers`; once they are used up, or when the box has no such button, with its
    // OK button (or its first, when it has none).
    explicit BoxAnswerer(std::initializer_list<QMessageBox::StandardButton> answers = {});
    ~BoxAnswerer() override;
    BoxAnswerer(const BoxAnswerer &) = delete;
    BoxAnswerer &operator=(const BoxAnswerer &) = delete;

    const QList<Box> &Boxes() const { return m_boxes; }
    QStringList Texts() const;

    // Runs when a box is shown, before it is answered (to look at the state of the world
    // while the box is open).
    std::function<void(const Box &)> onShown;

protected:
    bool eventFilter(::QObject *watched, QEvent *event) override;

private:
    QList<QMessageBox::StandardButton> m_answers;
    QList<Box> m_boxes;
};

} // namespace hall::test

// The status bar's lasting word on ticket work the database refused for good and set aside
// (PendingWork::SetAsideUnacknowledged): shown until a person acknowledges it, with a click
// on it and a Yes to the question that follows, and again once more is set aside.
#pragma once

#include <QLabel>

class QMouseEvent;

namespace hall {

class PendingWork;

class SetAsidePanel final : public QLabel
{
public:
    // `pending` must outlive this.
    SetAsidePanel(PendingWork &pending, QWidget *parent);

    // Shows the word as the pending work says now; hidden when nothing waits for a person.
    void Refresh();
    // Asks whether the set-aside work was seen to; a Yes acknowledges it. With none to
    // acknowledge, only the work the file could not take (held in the journal): says what
    // waits and why, with OK alone.
    void AskToAcknowledge();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ShowHeld();

    PendingWork &m_pending;
};

} // namespace hall

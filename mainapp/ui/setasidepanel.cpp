// The status bar's word on the set-aside ticket work, and its acknowledgement.
#include "mainapp/ui/setasidepanel.h"

#include "engine/journal/pendingwork.h"
#include "mainapp/mainwindowrules.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>

namespace hall {

SetAsidePanel::SetAsidePanel(PendingWork &pending, QWidget *parent)
    : QLabel(parent), m_pending(pending)
{
    setObjectName(QStringLiteral("DbSetAside"));
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    // Its own look only: a style sheet without a selector would reach every widget it owns.
    setStyleSheet(
        QStringLiteral("QLabel#DbSetAside { color: rgb(192, 0, 0); font-weight: bold; }"));
    // Its words are wider than what a 1024-pixel screen leaves beside the other panels: it
    // gives way (its count always shows) rather than widen the window past the screen, and
    // its tooltip holds the whole text.
    setMinimumWidth(fontMetrics().horizontalAdvance(
        SetAsideText(99999, {}).section(QLatin1Char(','), 0, 0) + QStringLiteral(", set ")));
    Refresh();
}

void SetAsidePanel::Refresh()
{
    const QString file = QFileInfo(m_pending.SetAsidePath()).fileName();
    // Work the file cannot take is said first: it waits for the file to be put right.
    QString text = SetAsideHeldText(m_pending.SetAsideHeld(), file);
    const QString setAside = SetAsideText(m_pending.SetAsideUnacknowledged(), file);
    if (!setAside.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + setAside;
    setText(text);
    setToolTip(text + QStringLiteral("\nClick here once it was seen to."));
    setVisible(!text.isEmpty());
}

void SetAsidePanel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        AskToAcknowledge();
}

void SetAsidePanel::AskToAcknowledge()
{
    // Events set aside while the box is open are news to the person who answers it.
    const int shown = m_pending.SetAsideUnacknowledged();
    if (shown <= 0) {
        // Only work the file could not take shows: nothing to acknowledge yet, only what
        // waits and why.
        ShowHeld();
        Refresh();
        return;
    }
    const QString text = SetAsideText(shown, QDir::toNativeSeparators(m_pending.SetAsidePath())) +
                         QStringLiteral(".\n\n") + SetAsideQuestion(shown);
    // Over the window, in the boxes' own look.
    if (QMessageBox::question(window(), QStringLiteral("Ticket work set aside"), text) ==
        QMessageBox::Yes)
        m_pending.AcknowledgeSetAside(shown);
    Refresh();
}

void SetAsidePanel::ShowHeld()
{
    const int held = m_pending.SetAsideHeld();
    if (held <= 0)
        return;
    const QByteArray &why = m_pending.SetAsideHeldReason();
    QString text = SetAsideHeldText(held, QDir::toNativeSeparators(m_pending.SetAsidePath())) +
                   QStringLiteral(".");
    if (!why.isEmpty())
        text += QStringLiteral("\n\nThe file's words: %1.").arg(QString::fromUtf8(why));
    text += QStringLiteral("\n\nThe tickets wait in their queues until called. What waits is set "
                           "aside in the file once it can be written, and shown here then to "
                           "be acknowledged.");
    QMessageBox::warning(window(), QStringLiteral("Ticket work set aside"), text, QMessageBox::Ok);
}

} // namespace hall

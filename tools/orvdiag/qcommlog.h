// The visible part of the bus control: the byte log over the whole control, or, while the
// control logs nothing, the label "Zel Comm". A key typed into the log goes to the port as
// it is; a double click empties the log.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace hall {

class QComm;

class QCommLog : public QWidget
{
    Q_OBJECT

public:
    explicit QCommLog(QWidget *parent = nullptr);

    // Shows the control's log and sends typed keys to it; `comm` must outlive this widget.
    void SetComm(QComm *comm);
    QComm *Comm() const { return m_comm; }

    // The about box of the control, modal.
    void ShowAboutBox();

    QPlainTextEdit *LogBox() const { return m_txtLog; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnLogChanged();
    void OnLogDataChanged(bool on);
    void OnKeyTyped(char byte);

    QComm *m_comm = nullptr;
    QStackedLayout *m_stack = nullptr;
    QPlainTextEdit *m_txtLog = nullptr;
    QLabel *m_lblVorl = nullptr;
    qsizetype m_shown = 0;      // characters of the log's text already in the box
    quint64 m_generation = 0;   // the log's emptying count when the box was last emptied
    bool m_endedWithCr = false; // the box's text ends with a CR shown as a line break
};

} // namespace hall

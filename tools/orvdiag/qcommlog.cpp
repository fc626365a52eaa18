// The visible part of the bus control.
#include "tools/orvdiag/qcommlog.h"

#include "engine/shared/ui/frmabout.h"
#include "tools/orvdiag/qcomm.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedLayout>

#include <algorithm>
#include <functional>

namespace hall {

namespace {

// The label's font follows the control's height: twips / 600 x 12 points, with 15 twips
// to a pixel.
constexpr double kLabelPointsPerPixel = 15.0 / 600.0 * 12.0;
constexpr int kLatin1Last = 0xFF;

// The log box: read-only text whose typed keys and double clicks go to the control.
class LogTextBox final : public QPlainTextEdit
{
public:
    explicit LogTextBox(QWidget *parent) : QPlainTextEdit(parent) {}

    std::function<void(char)> keyTyped;
    std::function<void()> doubleClicked;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A key that makes one character of the line's 8-bit code goes out as that byte
        // (Ctrl+B is STX); navigation, copy and the like stay the box's.
        const QString text = event->text();
        if (text.size() == 1 && text.at(0).unicode() <= kLatin1Last &&
            !event->matches(QKeySequence::Copy) && !event->matches(QKeySequence::SelectAll)) {
            if (keyTyped)
                keyTyped(static_cast<char>(text.at(0).unicode()));
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (doubleClicked)
            doubleClicked();
    }
};

} // namespace

QCommLog::QCommLog(QWidget *parent) : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    auto *box = new LogTextBox(this);
    box->setObjectName(QStringLiteral("txtLog"));
    box->setReadOnly(true);
    box->setUndoRedoEnabled(false);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFocusPolicy(Qt::StrongFocus);
    box->keyTyped = [this](char byte) { OnKeyTyped(byte); };
    box->doubleClicked = [this] {
        if (m_comm)
            m_comm->ClearLog();
    };
    m_txtLog = box;
    m_lblVorl = new QLabel(QStringLiteral("Zel Comm"), this);
    m_lblVorl->setObjectName(QStringLiteral("lblVorl"));
    m_lblVorl->setAlignment(Qt::AlignCenter);
    // Its font follows the control's size; its size must not follow its font.
    m_lblVorl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_stack->addWidget(m_txtLog);
    m_stack->addWidget(m_lblVorl);
    OnLogDataChanged(false);
}

void QCommLog::SetComm(QComm *comm)
{
    if (m_comm)
        disconnect(m_comm, nullptr, this, nullptr);
    m_comm = comm;
    m_txtLog->clear();
    m_shown = 0;
    m_endedWithCr = false;
    if (!m_comm) {
        OnLogDataChanged(false);
        return;
    }
    m_generation = m_comm->Log().Generation();
    connect(m_comm, &QComm::LogChanged, this, &QCommLog::OnLogChanged);
    connect(m_comm, &QComm::LogDataChanged, this, &QCommLog::OnLogDataChanged);
    OnLogDataChanged(m_comm->LogData());
    OnLogChanged();
}

void QCommLog::ShowAboutBox()
{
    frmAbout about(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                   window());
    about.exec();
}

void QCommLog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QFont font = m_lblVorl->font();
    font.setPointSizeF(std::max(1.0, height() * kLabelPointsPerPixel));
    m_lblVorl->setFont(font);
}

void QCommLog::OnLogChanged()
{
    const ByteLog &log = m_comm->Log();
    const QString &text = log.Text();
    if (log.Generation() != m_generation || text.size() < m_shown) {
        m_txtLog->clear();
        m_shown = 0;
        m_endedWithCr = false;
        m_generation = log.Generation();
    }
    if (text.size() == m_shown)
        return;
    QString piece = text.mid(m_shown);
    m_shown = text.size();
    // The box breaks a line at CR, at LF and at CR LF; a CR LF split between two pieces is
    // still one break.
    if (m_endedWithCr && piece.startsWith(QLatin1Char('\n')))
        piece.remove(0, 1);
    m_endedWithCr = text.endsWith(QLatin1Char('\r'));
    QTextCursor cursor = m_txtLog->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(piece);
    m_txtLog->setTextCursor(cursor);
    m_txtLog->ensureCursorVisible();
}

void QCommLog::OnLogDataChanged(bool on)
{
    m_stack->setCurrentWidget(on ? static_cast<QWidget *>(m_txtLog) : m_lblVorl);
}

void QCommLog::OnKeyTyped(char byte)
{
    if (!m_comm)
        return;
    m_comm->WritePort(QByteArray(1, byte));
    // The typed key shows in the box too, written as a received byte would be.
    m_comm->AppendToLog(QByteArray(1, byte));
}

} // namespace hall

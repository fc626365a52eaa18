// The messages Qt writes (qDebug, qWarning and the like) while a capture lives, kept for the
// test to look at instead of going to stderr. One capture at a time; the handler in place
// before it comes back when it goes.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace hall::test {

class QtMessageCapture
{
public:
    QtMessageCapture()
    {
        Texts().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { Texts() << text; });
    }
    ~QtMessageCapture() { qInstallMessageHandler(m_previous); }
    QtMessageCapture(const QtMessageCapture &) = delete;
    QtMessageCapture &operator=(const QtMessageCapture &) = delete;

    // The messages so far that contain `text`.
    QStringList Containing(const QString &text) const { return Texts().filter(text); }
    QString All() const { return Texts().join(u'|'); }

private:
    static QStringList &Texts()
    {
        static QStringList texts;
        return texts;
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace hall::test

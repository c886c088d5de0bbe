#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <QtGlobal>

// Collects what is logged while it lives and gives the previous handler back at the end. One at a
// time: the handler is process-wide. Make it inside a test run: the runner installs its own handler
// when it starts.
class MessageLog
{
public:
    MessageLog()
    {
        entries().clear();
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog() { qInstallMessageHandler(m_previous); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    void clear() { entries().clear(); }
    QStringList lines() const
    {
        QStringList out;
        for (const auto& entry : entries())
            out << entry.second;
        return out;
    }
    QStringList lines(QtMsgType type) const
    {
        QStringList out;
        for (const auto& entry : entries()) {
            if (entry.first == type)
                out << entry.second;
        }
        return out;
    }
    int count(const QString& text) const { return lines().count(text); }

private:
    static QList<QPair<QtMsgType, QString>>& entries()
    {
        static QList<QPair<QtMsgType, QString>> list;
        return list;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        entries().append({type, text});
    }

    QtMessageHandler m_previous = nullptr;
};

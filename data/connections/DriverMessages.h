#pragma once
// Qt's SQL drivers write their warnings ("QODBCResult::exec: ...") to the
// terminal. While a connection works it holds a capture: the warnings of its
// driver go to the connection's handler (the batch log names the query), and
// without one they are dropped; other messages pass on as before.

#include <QString>

#include <functional>
#include <vector>

using TDriverMessageSink = std::function<void(const QString& message)>;

// Whether a message is one of a Qt SQL driver.
bool IsDriverMessage(const QString& text);

class TDriverMessageCapture
{
public:
    explicit TDriverMessageCapture(const TDriverMessageSink& sink);
    ~TDriverMessageCapture();
    TDriverMessageCapture(const TDriverMessageCapture&) = delete;
    TDriverMessageCapture& operator=(const TDriverMessageCapture&) = delete;

    // Called by the message handler.
    void Add(const QString& message) { FMessages.push_back(message); }

private:
    const TDriverMessageSink& FSink;
    TDriverMessageCapture* FOuter;
    std::vector<QString> FMessages;
};

#pragma once

#include <QString>
#include <functional>

// A named pipe with no writer, in the place of a file, for readers that must refuse it rather
// than wait on it for good.
class NamedPipe {
public:
    explicit NamedPipe(const QString& path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool made() const { return made_; }
    QString path() const { return path_; }
    // Runs `work` and tells whether it returned within `ms`. When it did not, a writer opens
    // and closes the pipe so that the blocked reader comes back and the test can go on.
    bool returnsPromptly(const std::function<void()>& work, int ms = 5000);

private:
    QString path_;
    bool made_ = false;
};

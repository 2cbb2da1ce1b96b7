#pragma once

// A fresh, empty temporary working directory for as long as it lives: a test that writes files
// (or lets the code under test write them) neither sees what other tests left behind nor
// leaves anything for them. The previous working directory is restored and the directory
// removed at the end.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class ScopedWorkDir
{
public:
    ScopedWorkDir() : m_previous(QDir::currentPath())
    {
        m_ok = m_dir.isValid() && QDir::setCurrent(m_dir.path());
    }
    ~ScopedWorkDir() { QDir::setCurrent(m_previous); }
    ScopedWorkDir(const ScopedWorkDir &) = delete;
    ScopedWorkDir &operator=(const ScopedWorkDir &) = delete;

    // True when the process now works in the fresh directory.
    bool isValid() const { return m_ok; }
    QString path() const { return m_dir.path(); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
    bool m_ok = false;
};

} // namespace testsupport

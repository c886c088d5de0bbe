#pragma once

// Every thread of the global pool kept busy until released, as on a machine busy with other work:
// background work queued meanwhile waits, so a test can look at the window while it is pending.

#include <QSemaphore>
#include <QThreadPool>

class PoolHold
{
public:
    PoolHold() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_released.acquire();
            });
        }
        m_started.acquire(m_threads);
    }
    ~PoolHold() { release(); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

    void release()
    {
        m_released.release(m_threads);
        m_threads = 0;
    }

private:
    int m_threads;
    QSemaphore m_started;
    QSemaphore m_released;
};

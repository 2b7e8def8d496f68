#pragma once

#include "platform/userdefaults.h"

#include <functional>
#include <mutex>
#include <utility>

// A value made from the defaults (an archived font decoded, a list turned into a table), made
// again only after the defaults changed. Text layout asks for such values run by run, from any
// thread; reading and decoding the stored setting each time costs more than the layout itself.
template<typename T>
class CachedDefault
{
public:
    explicit CachedDefault(std::function<T()> make) : m_make(std::move(make)) {}

    T value()
    {
        const quint64 revision = qlry::UserDefaultsController::shared()->revision();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_valid || revision != m_revision) {
            m_value = m_make();
            m_revision = revision;
            m_valid = true;
        }
        return m_value;
    }

private:
    std::function<T()> m_make;
    std::mutex m_mutex;
    T m_value{};
    quint64 m_revision = 0;
    bool m_valid = false;
};

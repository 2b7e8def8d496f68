/*
 * Carries the outcome of an operation as a return value instead of an exception. The general form
 * holds a value or an Error in a variant, while the void form holds just an optional Error.
 * Constructors are implicit, so a function can return either one directly; callers test ok()
 * before reaching for the value or the error.
 */
#pragma once

#include "platform/error.h"

#include <optional>
#include <utility>
#include <variant>

namespace qlry {

// Either a value or an error. Lower layers return these; the interface layer presents errors.
template<typename T = void>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_data(std::move(value)) {}
    Result(Error error) : m_data(std::move(error)) {}

    static Result failure(QString domain, int code, QString description)
    {
        return Result(Error{std::move(domain), code, std::move(description)});
    }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_data); }
    T &value() & { return std::get<0>(m_data); }
    // Moves the value out of an expiring result. Dereferencing an expiring result with * gives a
    // const reference instead, so use std::move(r).value() to avoid a copy.
    T &&value() && { return std::get<0>(std::move(m_data)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    // On a success std::get throws std::bad_variant_access.
    const Error &error() const { return std::get<1>(m_data); }
    QString errorString() const { return ok() ? QString() : error().description; }

private:
    std::variant<T, Error> m_data;
};

template<>
class [[nodiscard]] Result<void>
{
public:
    // No error means success, so a default-constructed result is ok.
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    static Result success() { return Result(); }
    static Result failure(QString domain, int code, QString description)
    {
        return Result(Error{std::move(domain), code, std::move(description)});
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    // Requires !ok(): dereferencing an empty optional is undefined.
    const Error &error() const { return *m_error; }
    QString errorString() const { return ok() ? QString() : m_error->description; }

private:
    std::optional<Error> m_error;
};

} // namespace qlry

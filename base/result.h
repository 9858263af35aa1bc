#pragma once
// The one result type of fallible operations: a value, or the text that says
// what went wrong (for the user, naming the file and the reason).
//
//     Result<tTitles> loaded = ReadSomething(path);
//     if (!loaded)
//         show(loaded.error());
//     use(loaded.value());
//
//     Result<> written = WriteSomething(path);   // no value: ResultOk or an error
//     return ResultError(u"Cannot write "_qs + path);

#include <QString>

#include <optional>
#include <utility>

class ResultError
{
public:
    explicit ResultError(QString text) : m_text(std::move(text)) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

template<class T = void>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(ResultError error) : m_error(error.text()) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // The value; only when ok().
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }
    // Empty when ok().
    const QString &error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

template<>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(ResultError error) : m_ok(false), m_error(error.text()) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const QString &error() const { return m_error; }

private:
    bool m_ok = true;
    QString m_error;
};

inline const Result<> ResultOk;

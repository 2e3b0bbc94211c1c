#pragma once
// An environment variable changed for a while (a test, a block) and put
// back as it was when the guard goes: to its old value, or unset when it
// had none.
#include <QByteArray>
#include <optional>

class VariavelAmbiente {
public:
    // Sets the variable to `valor`.
    VariavelAmbiente(const char* nome, const QByteArray& valor);
    // Unsets the variable.
    explicit VariavelAmbiente(const char* nome);
    ~VariavelAmbiente();
    VariavelAmbiente(const VariavelAmbiente&) = delete;
    VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

private:
    QByteArray nome_;
    std::optional<QByteArray> anterior_;
};

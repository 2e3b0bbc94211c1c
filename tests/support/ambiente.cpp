/*
 * Records at construction whether the variable was set and its value, then the destructor restores
 * that value or unsets the variable when it had none.
 */
#include "support/ambiente.h"

#include <QtGlobal>

VariavelAmbiente::VariavelAmbiente(const char* nome, const QByteArray& valor) : VariavelAmbiente(nome) {
    qputenv(nome_.constData(), valor);
}

VariavelAmbiente::VariavelAmbiente(const char* nome) : nome_(nome) {
    if (qEnvironmentVariableIsSet(nome)) anterior_ = qgetenv(nome);
    qunsetenv(nome);
}

VariavelAmbiente::~VariavelAmbiente() {
    if (anterior_)
        qputenv(nome_.constData(), *anterior_);
    else
        qunsetenv(nome_.constData());
}

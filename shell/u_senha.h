#pragma once
// Passwords are never kept in clear: USUARIO.DS_SENHA holds a salted, slow
// hash written as one self-describing text,
//   pbkdf2-sha256$120000$<salt, 32 lowercase hex>$<key, 64 lowercase hex>
// (PBKDF2-HMAC-SHA256, 16-byte random salt, 32-byte derived key). The salt
// bytes are the hex text decoded. Every writer of that column goes through
// gera_hash_senha.
#include <QString>

// A fresh hash of the password (its UTF-8 bytes) with a new random salt.
QString gera_hash_senha(const QString& senha);

// True when the password gives the stored hash. The derived keys are
// compared in constant time. A stored text that is not a hash never matches.
bool confere_senha(const QString& senha, const QString& armazenado);

// True when the text has the shape of a stored hash (as opposed to a clear
// password left by an older database).
bool eh_hash_senha(const QString& armazenado);

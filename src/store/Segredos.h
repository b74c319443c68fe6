#pragma once
// What the program's cryptography leaves behind in memory. OpenSSL copies a certificate's
// password while it reads a .pfx (the copy it derives the file's keys from) and frees it
// without wiping it. With this in place, every block OpenSSL frees or moves while a secret is
// held (GuardaSegredo) is wiped first, so a password refused or used leaves nothing in the
// process's memory (a core dump, another process reading it); the rest of the time OpenSSL
// frees as it always did, at no cost.
namespace store {

// Installs the wiping before OpenSSL's first allocation: called first thing in main(). False
// when OpenSSL had already allocated (then nothing changes).
bool apagaMemoriaDaCriptografia();

// While one lives, what OpenSSL frees is wiped.
class GuardaSegredo {
public:
    GuardaSegredo();
    ~GuardaSegredo();
    GuardaSegredo(const GuardaSegredo &) = delete;
    GuardaSegredo &operator=(const GuardaSegredo &) = delete;
};

} // namespace store

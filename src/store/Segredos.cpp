/*
 * Gives OpenSSL allocation functions that wipe a block before freeing it while at least one
 * GuardaSegredo lives, counted in segredosGuardados. Allocation is plain malloc; realoca always
 * moves to a new block, so the old contents pass through libera's wipe.
 */
#include "Segredos.h"

#include <openssl/crypto.h>

#include <malloc.h>

#include <atomic>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace store {

namespace {

std::atomic<int> segredosGuardados{0};

void *aloca(size_t n, const char *, int)
{
    return std::malloc(n);
}

void libera(void *p, const char *, int)
{
    if (!p)
        return;
    if (segredosGuardados.load(std::memory_order_acquire) > 0)
        ::explicit_bzero(p, ::malloc_usable_size(p));
    std::free(p);
}

// A block that grows moves: the old place is wiped as a freed one.
void *realoca(void *p, size_t n, const char *arquivo, int linha)
{
    if (!p)
        return aloca(n, arquivo, linha);
    if (n == 0) {
        libera(p, arquivo, linha);
        return nullptr;
    }
    const size_t antes = ::malloc_usable_size(p);
    // A new block even when shrinking: realloc could free the old place without the wipe.
    void *novo = std::malloc(n);
    if (!novo)
        return nullptr;
    std::memcpy(novo, p, antes < n ? antes : n);
    libera(p, arquivo, linha);
    return novo;
}

} // namespace

GuardaSegredo::GuardaSegredo()
{
    segredosGuardados.fetch_add(1, std::memory_order_acq_rel);
}

GuardaSegredo::~GuardaSegredo()
{
    segredosGuardados.fetch_sub(1, std::memory_order_acq_rel);
}

bool apagaMemoriaDaCriptografia()
{
    return CRYPTO_set_mem_functions(aloca, realoca, libera) == 1;
}

} // namespace store

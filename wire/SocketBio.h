#pragma once

#include <openssl/bio.h>

// A BIO method on a socket descriptor whose reads and writes are the
// caller's own (how they wait, how a departed peer is told), the rest of it
// OpenSSL's plain socket BIO. Made once by each caller and kept.
BIO_METHOD* MakeSocketBioMethod(const char* name, int (*write)(BIO*, const char*, int),
                                int (*read)(BIO*, char*, int));

/*
 * Builds a BIO method that takes its write and read from the caller and copies puts, ctrl, create
 * and destroy from OpenSSL's socket BIO, so descriptor handling stays OpenSSL's own.
 */
#include "linkor/wire/SocketBio.h"

BIO_METHOD* MakeSocketBioMethod(const char* name, int (*write)(BIO*, const char*, int),
                                int (*read)(BIO*, char*, int)) {
    BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOCKET | BIO_get_new_index(), name);
    const BIO_METHOD* plain = BIO_s_socket();
    BIO_meth_set_write(method, write);
    BIO_meth_set_read(method, read);
    BIO_meth_set_puts(method, BIO_meth_get_puts(plain));
    BIO_meth_set_ctrl(method, BIO_meth_get_ctrl(plain));
    BIO_meth_set_create(method, BIO_meth_get_create(plain));
    BIO_meth_set_destroy(method, BIO_meth_get_destroy(plain));
    return method;
}

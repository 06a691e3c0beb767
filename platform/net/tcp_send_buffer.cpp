/*
 * Hands out empty signal buffers for TCP bytes and passes each filled one to write, which waits
 * until the host has every byte.
 */
#include "platform/net/tcp_send_buffer.h"

namespace net {

TcpSendBuffer* alloc_tcp_buffer() {
    auto* buffer = reinterpret_cast<TcpSendBuffer*>(ose::alloc(sizeof(TcpSendBuffer), kTcpSendBuffer));
    buffer->length = 0;
    return buffer;
}

int send_tcp_buffer(Socket s, TcpSendBuffer* buffer) {
    const int sent = write(s, buffer->data, static_cast<int>(buffer->length));
    ose::Signal* signal = reinterpret_cast<ose::Signal*>(buffer);
    // Freed even when write failed, so a caller cannot retry with the same buffer.
    ose::free_buf(&signal);
    return sent;
}

}  // namespace net

/*
 * Prints where a firmware server can be reached, or why it cannot be, and records the outcome with
 * NoteListening. Success is reported from the socket's actual address, failure from the endpoint
 * the bindings give for the firmware port. Good news goes to standard output and failures to
 * standard error, each with advice that depends on the address or the error.
 */
#include "platform/net/server_notices.h"

#include <cstdio>
#include <string>

#include "platform/net/dotted_quad.h"
#include "platform/net/host_binding.h"

namespace net::host {
namespace {

// What the operator can do about a failure: another port for a port that is
// taken or not allowed, another address for one the host does not have.
std::string remedy(const Face& face, int stackError) {
    // Errors that neither another port nor another address would cure get no advice.
    switch (stackError) {
    case kErrorAddressInUse:
    case kErrorAccess:
        return std::string("; ") + face.portOption + " moves it";
    case kErrorAddressNotAvailable:
        return std::string("; ") + face.addressOption + " gives it another address";
    default:
        return "";
    }
}

std::string scope(const Face& face, std::uint32_t address) {
    if (address == kAnyAddress) return " and every other address of this host";
    if (address == kLoopbackAddress && face.tellsWhenLocal) {
        return std::string(" (this host only; ") + face.addressOption + " 0.0.0.0 opens it to the network)";
    }
    return "";
}

}  // namespace

void TellListening(const Face& face, Socket listener, const char* scheme, const char* path) {
    SocketAddress own{};
    int length = sizeof own;
    // Without an address there is nothing to print, and the face's noted state stays as it was.
    if (getsockname(listener, &own, &length) != 0) return;
    const std::uint32_t address = AddressOf(own);
    std::printf("firmware: %s at %s%s:%u%s%s\n", face.name, scheme,
                DottedQuad(address == kAnyAddress ? kLoopbackAddress : address).c_str(),
                static_cast<unsigned>(PortOf(own)), path, scope(face, address).c_str());
    // Output to a pipe or file is buffered, so a program waiting for this line would otherwise not
    // see it yet.
    std::fflush(stdout);
    NoteListening(face.name, true);
}

void TellCannotListen(const Face& face, std::uint16_t firmwarePort, int stackError) {
    // Takes the same mapping as a bind to any address, so the message names the host port that was
    // tried; it shows 0 where the host was to pick one.
    const HostEndpoint endpoint = HostEndpointOf(kAnyAddress, firmwarePort);
    std::fprintf(stderr, "firmware: %s cannot listen on %s:%u: %s%s\n", face.name,
                 DottedQuad(endpoint.address).c_str(), static_cast<unsigned>(endpoint.port),
                 HostErrorText(stackError).c_str(), remedy(face, stackError).c_str());
    NoteListening(face.name, false);
}

void TellStopped(const Face& face, int stackError) {
    std::fprintf(stderr, "firmware: %s stops listening: %s\n", face.name, HostErrorText(stackError).c_str());
    NoteListening(face.name, false);
}

}  // namespace net::host

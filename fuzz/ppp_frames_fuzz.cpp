// The PPP link's parsers of what a peer sends: the unframing of a received
// chunk, the option lists of LCP and IPCP requests, Naks and Rejects, and
// the inner fields of PAP and CHAP packets, and the check of a datagram the
// link carries to or from the host. A check may write only the answer's
// options, which are never longer than the request's; a datagram that
// passes lies within what came.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "links/network/link_tunnel.h"
#include "links/ppp/ppp_auth.h"
#include "links/ppp/ppp_framing.h"
#include "links/ppp/ppp_link.h"
#include "platform/byteorder/byte_order.h"

namespace {

void checkWithin(const links::ppp::AuthFields& fields, const std::uint8_t* packet, std::size_t length) {
    const std::uint8_t* end = packet + length;
    if (fields.name < packet || fields.name + fields.nameLength > end || fields.value < packet ||
        fields.value + fields.valueLength > end) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace links::ppp;
    if (size == 0) return 0;
    const std::uint32_t accm = (data[0] & 1) != 0 ? 0xFFFFFFFF : 0;
    std::vector<std::uint8_t> frame(kDataAreaBytes);
    const Deframed d = FrameDecode({data + 1, size - 1}, accm, kReceiveMru + 6, frame);
    if (d.length > frame.size() || (d.fcsGood && d.tooLong)) std::abort();

    // The options themselves, as a control packet's data.
    const std::vector<std::uint8_t> options(data + 1, data + size);
    auto link = std::make_unique<PppLink>();
    link->auth.authenticatee = data[0] & 2;
    link->auth.papVerifier = data[0] & 4;
    link->auth.chapVerifier = data[0] & 8;
    link->configuredPeerAddress = (data[0] & 16) != 0 ? 0x0A010204 : 0;
    std::vector<std::uint8_t> reply(options.size() + 1);
    std::size_t replyLength = 0;
    LcpCheckRequest(*link, options.data(), options.size(), reply.data(), replyLength);
    if (replyLength > options.size()) std::abort();
    IpcpCheckRequest(*link, options.data(), options.size(), reply.data(), replyLength);
    if (replyLength > options.size()) std::abort();
    LcpCheckNakReject(*link, (data[0] & 32) != 0, options.data(), options.size());
    IpcpCheckNakReject(*link, (data[0] & 32) != 0, options.data(), options.size());

    // The datagram's own addresses, so that the length checks are reached.
    const std::uint8_t* datagram = data + 1;
    const bool addressed = size > 21;
    const std::uint32_t source = addressed ? byteorder::load_be32(datagram + 12) : 0x0A010204;
    const std::uint32_t destination = addressed ? byteorder::load_be32(datagram + 16) : 0x0A010203;
    if (links::PassableDatagram({datagram, size - 1}, source, destination) > size - 1) std::abort();

    AuthFields fields{};
    if (ParsePapRequest(options.data(), options.size(), fields)) checkWithin(fields, options.data(), options.size());
    if (ParseChapValue(options.data(), options.size(), fields)) checkWithin(fields, options.data(), options.size());
    return 0;
}

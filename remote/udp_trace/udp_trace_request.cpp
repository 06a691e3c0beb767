/*
 * Turns a UDP trace request into a flat byte record and back. Both directions share one set of
 * offsets and hold the wider values big-endian, so a change to the layout must reach both
 * functions. Neither checks a value.
 */
#include "remote/udp_trace/udp_trace_request.h"

#include "platform/byteorder/byte_order.h"

namespace remote {

namespace {

// The record's fields in order: five flag bytes, the address, the port,
// the tags and the flags.
constexpr std::size_t kDelete = 0;
constexpr std::size_t kAll = 1;
constexpr std::size_t kDefault = 2;
constexpr std::size_t kTagRequest = 3;
constexpr std::size_t kOn = 4;
// The offsets leave no padding: 5 + 4 = 9, 9 + 2 = 11, 11 + 2 = 13. The wider fields are thus
// unaligned and go through the byte order helpers.
constexpr std::size_t kAddress = 5;
constexpr std::size_t kPort = 9;
constexpr std::size_t kTags = 11;
constexpr std::size_t kFlags = 13;

}  // namespace

UdpTraceRecord EncodeUdpTraceRequest(const UdpTraceRequest& request) {
    UdpTraceRecord record{};
    record[kDelete] = request.deleteDestination;
    record[kAll] = request.all;
    record[kDefault] = request.defaultDestination;
    record[kTagRequest] = request.tagRequest;
    record[kOn] = request.on;
    byteorder::store_be32(&record[kAddress], request.address);
    byteorder::store_be16(&record[kPort], request.port);
    byteorder::store_be16(&record[kTags], request.tags);
    byteorder::store_be32(&record[kFlags], request.flags);
    return record;
}

// Reads 13 + 4 = 17 bytes, which the caller must provide, as no length comes with the pointer.
UdpTraceRequest DecodeUdpTraceRequest(const std::uint8_t* record) {
    UdpTraceRequest request;
    request.deleteDestination = record[kDelete];
    request.all = record[kAll];
    request.defaultDestination = record[kDefault];
    request.tagRequest = record[kTagRequest];
    request.on = record[kOn];
    request.address = byteorder::load_be32(record + kAddress);
    request.port = byteorder::load_be16(record + kPort);
    request.tags = byteorder::load_be16(record + kTags);
    request.flags = byteorder::load_be32(record + kFlags);
    return request;
}

}  // namespace remote

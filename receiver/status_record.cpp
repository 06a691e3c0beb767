/*
 * Packs the status record into six bytes and back: the two indices first, then the value
 * big-endian from byte 2.
 */
#include "receiver/status_record.h"

#include "platform/byteorder/byte_order.h"

namespace receiver {

void StoreStatusRecord(std::uint8_t* bytes, const StatusRecord& record) {
    bytes[0] = record.errorIndex;
    bytes[1] = record.userText;
    byteorder::store_be32(bytes + 2, record.value);
}

StatusRecord LoadStatusRecord(const std::uint8_t* bytes) { return {bytes[0], bytes[1], byteorder::load_be32(bytes + 2)}; }

}  // namespace receiver

// Remote audio: at each tick the demodulated audio that the IF signal
// processor has collected is read and handed to the receiver object for
// the audio destinations, as 16-bit samples, as 8-bit offset-binary
// samples, or in mode 13 as coded speech, two frames to a 65-byte block.

#include <algorithm>

#include "application/app/receiver_app.h"
#include "data/receiver/audio_mode_table.h"
#include "modules/dsp/if_section.h"
#include "platform/byteorder/byte_order.h"

namespace application {
namespace {

using romdata::AudioModeRow;

constexpr std::int32_t kEndOfAudio = 0;

// The 16-bit samples as unsigned 8-bit ones (the high byte, silence 128),
// packed from the start of the buffer; each sample is read before its
// byte is written.
void ConvertToEightBits(std::uint8_t* samples, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto sample = static_cast<std::int16_t>(byteorder::load_be16(samples + 2 * i));
        samples[i] = static_cast<std::uint8_t>((sample >> 8) + 128);
    }
}

}  // namespace

void CReceiverApp::SetAudioRemoteMode(std::int16_t value, CReceiverListener*) {
    if (value < 1) {
        PassAudio(kEndOfAudio, 0, nullptr, 0);
        return;
    }
    if (static_cast<std::size_t>(value) >= romdata::kAudioModes || hardware_ == nullptr) return;
    const AudioModeRow& row = romdata::kAudioModeTable[static_cast<std::size_t>(value)];
    hardware_->SetAudioFormat(row.samplesPerSecond, row.channels);
}

void CReceiverApp::RemoteAudioStep() {
    const std::int16_t mode = device_->GetAudioRemoteMode();
    if (mode <= 0 || static_cast<std::size_t>(mode) >= romdata::kAudioModes || audioMuted_ != 0) return;
    modules::CDspIfSection* ifSection = hardware_ != nullptr ? hardware_->dspIfSection() : nullptr;
    if (ifSection == nullptr) return;
    // The samples stay as the module delivered them, big-endian, which is
    // how they leave in the audio datagrams. A count beyond the buffer is
    // not believed.
    std::uint8_t* samples = sampleBuffer_.data();
    std::uint32_t count = 0;
    ifSection->ReadAudioBlock(samples, &count);
    count = std::min<std::uint32_t>(count, kSampleBufferSamples);
    if (count == 0) return;
    if (mode == romdata::kSpeechAudioMode) {
        CollectSpeech(static_cast<std::int32_t>(count));
        return;
    }
    const AudioModeRow& row = romdata::kAudioModeTable[static_cast<std::size_t>(mode)];
    if (row.bitsPerSample == 8) ConvertToEightBits(samples, count);
    const std::uint32_t byteCount = count / row.channels * row.blockSize;
    PassAudio(mode, row.blockSize, samples, byteCount);
}

void CReceiverApp::CollectSpeech(std::int32_t count) {
    constexpr auto kFrame = static_cast<std::int32_t>(kSpeechFrameSamples);
    std::int32_t position = 0;
    while (count > 0) {
        const std::int32_t taken = std::min(count, kFrame - speechFill_);
        for (std::int32_t i = 0; i < taken; ++i, ++position) {
            speechFrame_[static_cast<std::size_t>(speechFill_ + i)] =
                static_cast<std::int16_t>(byteorder::load_be16(sampleBuffer_.data() + 2 * position));
        }
        speechFill_ += taken;
        count -= taken;
        if (speechFill_ < kFrame) return;
        speechFill_ = 0;
        GsmFrameParameters frame;
        SpeechEncoder().EncodeFrame(speechFrame_.data(), frame);
        if (secondFrame_ == 0) {
            CGsmEncoder::PackFirstFrame(speechPair_.data(), frame);
            secondFrame_ = 1;
        } else {
            CGsmEncoder::PackSecondFrame(speechPair_.data(), frame);
            secondFrame_ = 0;
            PassAudio(romdata::kSpeechAudioMode, kSpeechPairBytes, speechPair_.data(), kSpeechPairBytes);
        }
    }
}

CGsmEncoder& CReceiverApp::SpeechEncoder() {
    if (speechEncoder_ == nullptr) {
        speechEncoder_ = std::make_unique<CGsmEncoder>();
        speechEncoder_->SetUpDsp();
    }
    return *speechEncoder_;
}

void CReceiverApp::PassAudio(std::int32_t mode, std::int32_t blockSize, const std::uint8_t* data,
                             std::uint32_t bytes) {
    device_->SendAudio(mode, blockSize, data, bytes);
}

}  // namespace application

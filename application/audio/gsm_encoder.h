#pragma once
// The speech encoder of the remote audio, as far as it is built: the
// receiver application creates it and binds its signal-processing channel
// at start; encoding comes with the remote audio.

namespace application {

class CGsmEncoder {
public:
    void SetUpDsp() { dspBound_ = true; }
    bool dspBound() const { return dspBound_; }

private:
    bool dspBound_ = false;
};

}  // namespace application

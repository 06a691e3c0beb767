#pragma once
// The receiver application: the one object of the application, built on
// the base's hardware reactions, start-up and monitoring. Its own start
// (CreateSubObjects) creates the application's sub-objects when missing
// and then runs the base's start-up.

#include <cstdint>

#include "application/base/receiver_app_base.h"

namespace application {

class CReceiverApp : public CReceiverAppBase {
public:
    // Takes the place of the base's StartUp.
    void StartUp() override { CreateSubObjects(); }
    virtual void CreateSubObjects();

    void SetSelftest(std::int16_t value, std::int16_t mode, CReceiverListener* sender, std::int16_t* result) override;
    void SetTestStart(std::int16_t value, CReceiverListener* sender, std::int16_t* result) override;
};

// The one receiver application.
CReceiverApp& TheReceiverApplication();
// The application as a power-on finds it: the one before, with what it
// created, is gone. The start process calls it at every start.
CReceiverApp& RenewReceiverApplication();

}  // namespace application

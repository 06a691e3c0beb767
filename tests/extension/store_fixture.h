#pragma once
// Tests of the Extension on the real parameter store with every parameter
// installed, some of the services it reaches recorded in place of the real
// ones.

#include <functional>

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace extension::testing {

class ExtensionStoreTest : public paramdb::testing::ScreenParameterTest {
protected:
    void SetUp() override {
        ScreenParameterTest::SetUp();
        resetExtensionState();
        ExtensionServices services = extension_standardServices();
        recordServices(services);
        extension_useServices(services);
    }
    void TearDown() override {
        extension_useServices(extension_standardServices());
        ScreenParameterTest::TearDown();
    }

    // Puts the recording stand-ins into the services and clears what they
    // recorded.
    virtual void recordServices(ExtensionServices& services) = 0;

    // Runs `body` with every parameter installed.
    void inInterface(const std::function<void()>& body) {
        inFrameworkProcess([&] {
            ASSERT_NO_FATAL_FAILURE(installAll());
            body();
        });
    }
};

}  // namespace extension::testing

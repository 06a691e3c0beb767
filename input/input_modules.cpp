/*
 * Fills the kernel's module registry with the six descriptors of this layer, each passed by
 * address under its own module number, so that registered calls to those numbers can find their
 * method slots.
 */
#include "input/input_modules.h"

#include "input/keys/character.h"
#include "input/editing/editor.h"
#include "input/notice/notice.h"
#include "input/views/numview.h"
#include "input/text/text.h"
#include "input/views/textview.h"

namespace input {

void registerInputModules() {
    kernel::registerModule(kTextviewModule, &textviewDescriptor);
    kernel::registerModule(kTextModule, &textDescriptor);
    kernel::registerModule(kEditorModule, &editorDescriptor);
    kernel::registerModule(kCharacterModule, &characterDescriptor);
    kernel::registerModule(kNumviewModule, &numviewDescriptor);
    kernel::registerModule(kNoticeModule, &noticeDescriptor);
}

}  // namespace input

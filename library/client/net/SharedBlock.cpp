#include "library/client/net/SharedBlock.h"

#include <ace/Lock_Adapter_T.h>
#include <ace/Message_Block.h>
#include <ace/Thread_Mutex.h>

namespace tavlin {

ACE_Message_Block* NewSharedBlock(size_t size) {
    // Never destroyed: a block left to a network thread that did not end may go during exit.
    static ACE_Lock* const countLock = new ACE_Lock_Adapter<ACE_Thread_Mutex>();
    return new ACE_Message_Block(size, ACE_Message_Block::MB_DATA, nullptr, nullptr, nullptr, countLock);
}

}  // namespace tavlin

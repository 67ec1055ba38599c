/*
 * Registers the Big5-to-GB and GB-to-Big5 conversion tables as binary resources under their ids.
 */
#include "res/ConvTables.h"

#include "platform/BinaryResources.h"

void RegisterConversionTableResources() {
    RegisterBinaryResource(kBig5ToGbResourceId, Big5ToGbTableData(), kBig5ToGbTableSize);
    RegisterBinaryResource(kGbToBig5ResourceId, GbToBig5TableData(), kGbToBig5TableSize);
}

// Which vector instruction set the multiscale loops use: the widest the processor has,
// unless a test or benchmark picks another to compare them. Every set gives the same bits.
#pragma once

namespace corvex::tessel::detail {

enum class InstructionSet { kSse2, kAvx2, kAvx512 };

InstructionSet ActiveInstructionSet();

// "avx512f", "avx2" or "sse2".
const char* InstructionSetName(InstructionSet set);

// Selects a set by name for later calls; null restores the best one. False (and no change)
// when the name is unknown or the processor lacks the set.
bool UseInstructionSet(const char* name);

}  // namespace corvex::tessel::detail

// The one record of the proofing queries.
#include "core/text/ProofingHooks.h"

TProofingHooks& ProofingHooks() {
  static TProofingHooks hooks;
  return hooks;
}

/*
 * Keeps the one stage table, built on first use by static registrations.
 */
#include "e2e_stage.h"

std::map<QString, E2eStage>& e2eStages()
{
    static std::map<QString, E2eStage> stages;
    return stages;
}

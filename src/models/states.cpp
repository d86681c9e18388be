#include "models/states.h"

bool SetupStateExt::needSetup(const SetupState &current, const std::optional<SetupState> &last)
{
    if (!last)
        return false;
    if (current.profileId != last->profileId || current.profileLastUpdateDate != last->profileLastUpdateDate)
        return true;
    // A different overwrite type changes what the build adds to the profile
    // (added rules, script or custom rules and groups), whatever the lists hold.
    if (current.overwriteType != last->overwriteType)
        return true;
    switch (current.overwriteType) {
    case OverwriteType::script:
        if (current.script != last->script)
            return true;
        break;
    case OverwriteType::standard:
        if (current.addedRules != last->addedRules)
            return true;
        break;
    case OverwriteType::custom:
        if (current.rules != last->rules || current.proxyGroups != last->proxyGroups)
            return true;
        break;
    }
    if (current.overrideDns != last->overrideDns)
        return true;
    if (current.overrideDns && current.dns != last->dns)
        return true;
    return current.matchTarget != last->matchTarget;
}

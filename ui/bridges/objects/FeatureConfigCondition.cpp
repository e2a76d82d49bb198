/*
 * Lists property and value as the condition object's named properties.
 */
#include "ui/bridges/objects/FeatureConfigCondition.h"

KQ_PROPERTIES(FeatureConfigCondition, KQ_PROPERTY(FeatureConfigCondition, property),
              KQ_PROPERTY(FeatureConfigCondition, value))

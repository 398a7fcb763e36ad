#pragma once

struct ServiceConfig;
class OstrelaApp;

// Puts the configuration into the panels the way a user would: opens the
// monitoring settings, sets the alarm panel and closes it, sets the main
// panel's direction and decimal places, and closes the settings panel, which
// starts the chosen mode. Every rule that follows is the panels' own.
void applyServiceConfig(OstrelaApp& app, const ServiceConfig& config);

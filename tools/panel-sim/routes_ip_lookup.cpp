// Public IP-information services, one per answer shape:
// /ip/ipCountry {"ip","country"}, /ip/ipCountryCode {"ip","country_code"},
// /ip/queryCountryCode {"query","countryCode"}, /ip/ipCc {"ip","cc"}.
// Fixture "ipLookup": {"ip": text, "country": text} (defaults 203.0.113.7, NL).
// Failures, delays and bad answers come from overrides.
#include "panel_sim.h"

namespace panelsim {

void addIpLookupRoutes(PanelSim &sim)
{
    sim.routePrefix("GET", QStringLiteral("/ip/"), [&sim](const Request &r) {
        const Json fixture = sim.fixtureValue("ipLookup");
        const std::string ip = fixture.is_object() ? fixture.value("ip", std::string("203.0.113.7")) : "203.0.113.7";
        const std::string country = fixture.is_object() ? fixture.value("country", std::string("NL")) : "NL";
        const QString shape = r.path.mid(4);
        if (shape == QLatin1String("ipCountry"))
            return Reply::json(Json{{"ip", ip}, {"country", country}});
        if (shape == QLatin1String("ipCountryCode"))
            return Reply::json(Json{{"ip", ip}, {"country_code", country}});
        if (shape == QLatin1String("queryCountryCode"))
            return Reply::json(Json{{"query", ip}, {"countryCode", country}});
        if (shape == QLatin1String("ipCc"))
            return Reply::json(Json{{"ip", ip}, {"cc", country}});
        return Reply::text("not found", 404);
    });
}

} // namespace panelsim

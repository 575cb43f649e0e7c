// The points' deviation colours and legend.
#include "app/point_deviation_map.h"

#include "app/view_shading.h"

#include "surface/deviation.h"
#include "surface/point_deviation.h"

#include <string>

// Works in two cached stages, distances first and then the colours and legend built from them,
// each with its own flag. New distances, whether handed in here or measured in colours(), clear
// the colour flag, while a new range alone repeats just the second stage.
void PointDeviationMap::setDeviations(std::vector<double> values, const BSplineSurface& surface) {
    m_deviations = std::move(values);
    m_revision = surface.displayRevision();
    m_haveDeviations = true;
    m_haveColours = false;
    ++m_measurings;
}

// Only the flags drop: last() and legend() give null at once, but deviations() still returns the
// old values until they are replaced.
void PointDeviationMap::forget() {
    m_haveDeviations = false;
    m_haveColours = false;
}

const ValueColours& PointDeviationMap::colours(const BSplineSurface& surface,
                                               const PointCloud& cloud, const MapRange& range) {
    // The cloud itself is not compared, so replaced points go unnoticed here unless forget() was
    // called.
    if (!m_haveDeviations || m_revision != surface.displayRevision()) {
        // A 20 by 30 cloud passes 30, a single row of 500 passes 0.
        m_deviations = pointDeviations(surface, cloud.points, cloud.rows > 1 ? cloud.columns : 0);
        m_revision = surface.displayRevision();
        m_haveDeviations = true;
        m_haveColours = false;
        ++m_measurings;
    }
    if (!m_haveColours || !(m_colouredRange == range)) {
        const char* name = analysisName(AnalysisMap::Deviation);
        m_colours = range.automatic
                        ? colourByValue(m_deviations, name)
                        : colourByValueInRange(m_deviations, name, range.low, range.high);
        // The summary is not given the range, so narrowing the range leaves these notes unchanged.
        const DeviationSummary d = summarizeDeviations(m_deviations, {});
        std::vector<std::string>& notes = m_colours.legend.notes;
        if (d.samples > 0) {
            notes.push_back(deviationLegendNote(d));
        }
        notes.push_back("from " + std::to_string(d.samples) +
                        (d.samples == 1 ? " point" : " points"));
        if (d.unmatched > 0) {
            notes.push_back(std::to_string(d.unmatched) +
                            (d.unmatched == 1 ? " point" : " points") + " without a closest point");
        }
        m_colouredRange = range;
        m_haveColours = true;
    }
    return m_colours;
}

import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Vesk 1.0

// One page of the book's 3-D scene: a bending page mesh lying at `position`, showing a half of the
// spread picture through the page material. The mesh deforms its whole grid; what is drawn of it is
// the grid taken every second line, cells of about a hundredth of the page's width or less, which a
// software renderer draws at a quarter of the triangles.
Entity {
    id: page

    property vector3d position
    property alias geometry: page_geometry
    property alias material: page_material

    PageGeometry { id: page_geometry }

    components: [
        Transform { translation: page.position },
        GeometryRenderer { geometry: PageSurfaceGeometry { page: page_geometry; lineStep: 2 } },
        PageMaterial { id: page_material }
    ]
}
